import QtQml

// The front desk screen's actions without the app: each call is logged in `calls` as
// "call: name(args as JSON)"; `folderSortShown` and `lookReady` are sent by the test.
QtObject {
    id: fake
    property var calls: []
    signal folderSortShown(bool shown)
    signal lookReady(var look)

    function call(name, args) {
        calls = calls.concat(["call: " + name + "("
                              + args.map(a => JSON.stringify(a === undefined ? null : a))
                                    .join(", ") + ")"])
    }
    function appear() { call("appear", []) }
    function syncPhone() { call("syncPhone", []) }
    function checkInPhone(name) { call("checkInPhone", [name]) }
    function sortFolder() { call("sortFolder", []) }
    function openTidy() { call("openTidy", []) }
    function openSettings() { call("openSettings", []) }
    function closeFolderSort() { call("closeFolderSort", []) }
    function showSorted(path) { call("showSorted", [path]) }
    function openRecentSort(path) { call("openRecentSort", [path]) }
    function openRecentTidy(path) { call("openRecentTidy", [path]) }
    function tidyLooked(path) { call("tidyLooked", [path]) }
    function sortLooked(path) { call("sortLooked", [path]) }
    function lookAt(path) { call("lookAt", [path]) }
}
