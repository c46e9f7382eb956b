pragma Singleton
import QtQml

// Two switches every run window view reads. No screen sets either: views lay their content out
// inside their own scroll views, and the landed-folders list starts short.
QtObject {
    // Content laid out in full instead of inside the views' own scroll views.
    property bool drawsScrollContent: false
    // The landed-folders list starts with every folder shown.
    property bool opensFolderList: false
}
