import QtQuick
import QtTest
import Vessik.Look
import Vessik.Settings

// The settings window over the real stores in a fresh folder per test: the sidebar, and what
// each pane shows and writes.
Item {
    id: root
    width: 980
    height: 620

    Component {
        id: viewComponent
        SettingsView {}
    }
    SignalSpy { id: replaySpy; signalName: "replaySetup" }

    function run(copied, verdict) {
        return {
            jobId: "J" + Math.random(), date: "2024-05-03T10:15:00Z", camera: "GoPro",
            media: 3, copied: 3, alreadyPresent: 0, bytes: 1000, copies: ["A"],
            verdict: verdict || { clearCard: { copies: 1 } }, cameraID: "cam-1",
            bytesCopied: copied
        }
    }
    function camera(key, preset, name, prefix, pattern, mode) {
        return { key: key, presetID: preset, name: name, prefix: prefix,
                 folderPattern: pattern, mode: mode || "askFirst", runs: 1 }
    }

    TestCase {
        name: "Settings"
        when: windowShown

        function makeView(options, section) {
            const model = fixture.make(options || {})
            const view = createTemporaryObject(viewComponent, root, { settings: model })
            verify(view)
            if (section)
                view.section = section
            return view
        }
        function pane(view) { return findChild(view, "pane").item }
        function textOf(item) { return item ? item.text : "<none>" }
        function toggle(control) {
            control.toggle()
            control.toggled()
        }

        // --- the window and the sidebar ---

        function test_sidebarLinesAndSections() {
            let view = makeView({ setup: { tone: "calm", name: "  " } })
            compare(view.width, 980)
            compare(view.height, 620)
            compare(view.section, "general")
            compare(textOf(findChild(view, "identityName")), "Vessik")
            compare(textOf(findChild(view, "runsLine")), "Calm · No runs yet")
            verify(!findChild(view, "carriedLine").visible)

            // Runs that copied nothing: the count, no carried line.
            view = makeView({ setup: { tone: "hype" }, history: { runs: [run(0), run(0)] } })
            compare(textOf(findChild(view, "runsLine")), "Hype · 2 runs")
            verify(!findChild(view, "carriedLine").visible)

            view = makeView({ history: { runs: [run(1500000000)] } })
            compare(textOf(findChild(view, "runsLine")), "Calm · 1 run")
            verify(findChild(view, "carriedLine").visible)
            verify(findChild(view, "carriedLine").text.indexOf("1.5 GB") > 0)

            // A click anywhere in a row's rectangle selects its section; the pane follows.
            const row = findChild(view, "section_cameras")
            mouseClick(row, row.width - 4, row.height / 2)
            compare(view.section, "cameras")
            verify(findChild(view, "noCameras").visible)
        }

        // --- General ---

        function test_soundsStoreBellOffAndRingOnlyWhenTurnedOn() {
            const view = makeView()
            const sounds = findChild(view, "soundsSwitch")
            verify(sounds.checked)  // no "bellOff": Sounds on
            toggle(sounds)
            verify(fixture.bellOff())
            verify(!sounds.checked)
            compare(fixture.rings, 0)
            toggle(sounds)
            verify(!fixture.bellOff())
            verify(sounds.checked)
            compare(fixture.rings, 1)
        }

        function test_loginWritesAndRemovesTheEntry() {
            const view = makeView()
            const login = findChild(view, "loginSwitch")
            verify(!login.checked)
            toggle(login)
            verify(fixture.entryExists())
            verify(login.checked)
            toggle(login)
            verify(!fixture.entryExists())
            verify(!login.checked)
        }

        function test_aFailedLoginFlipLeavesTheSwitchWhereTheStatusSays() {
            const view = makeView({ autostartIsFile: true })
            const login = findChild(view, "loginSwitch")
            toggle(login)
            verify(!login.checked)
            const row = login.parent.parent.parent
            compare(row.detail, "The system didn't make the change. Try again, or set it in System Settings › General › Login Items.")
            compare(fixture.logs().filter(l => l.startsWith("open at login: ")).length, 1)
            toggle(login)
            compare(fixture.logs().filter(l => l.startsWith("open at login: ")).length, 2)
        }

        function test_libraryNotesWritesTheSetupAndReplayAsksNothing() {
            const view = makeView()
            const notes = findChild(view, "notesSwitch")
            verify(notes.checked)
            toggle(notes)
            verify(fixture.setupText().indexOf('"libraryNotes" : false') >= 0)
            replaySpy.target = view
            replaySpy.clear()
            const replay = findChild(view, "replayButton")
            mouseClick(replay)
            compare(replaySpy.count, 1)
            compare(view.section, "general")
        }

        // --- Brain ---

        function test_brainCardsFollowStateAndChoice() {
            let view = makeView({ setup: { brain: "apple" }, brain: { state: "needsDownload" } }, "brain")
            let card = findChild(view, "brainCard_computer")
            verify(card.selected)
            verify(!card.enabled)
            compare(card.opacity, 0.7)
            const writes = fixture.setupWrites()
            mouseClick(card)
            compare(fixture.setupWrites(), writes)
            compare(findChild(view, "brainSetupButton").text, "Download")

            view = makeView({ brain: { state: "ollamaReady" } }, "brain")
            compare(findChild(view, "brainCard_computer").detail, "Llama 3.2 in Ollama. Offline.")
            verify(!findChild(view, "brainSetupRow").visible)
        }

        function test_simpleRulesDuringADownloadStoresRulesAndTheRowStays() {
            const view = makeView({ setup: { brain: "ollama" },
                                    brain: { state: { downloading: { completed: 1200000000, total: 2000000000 } } } },
                                  "brain")
            const row = findChild(view, "brainSetupRow")
            compare(row.detail, "1.2 of 2.0 GB.")
            mouseClick(findChild(view, "brainCard_rules"))
            verify(fixture.setupText().indexOf('"brain" : "rules"') >= 0)
            verify(row.visible)
            verify(findChild(view, "brainCard_rules").selected)
            const writes = fixture.setupWrites()
            mouseClick(findChild(view, "brainCard_rules"))  // the stored choice again
            compare(fixture.setupWrites(), writes)
        }

        function test_theSetUpButtonsAskTheHeldSetUp_data() {
            return [
                { tag: "download", state: "needsDownload", title: "Download", call: "startDownload()" },
                { tag: "open Ollama", state: { ollamaMissing: { installed: true } },
                  title: "Open Ollama", call: "openOllama()" },
            ]
        }
        function test_theSetUpButtonsAskTheHeldSetUp(data) {
            const view = makeView({ setup: { brain: "ollama" }, brain: { state: data.state } }, "brain")
            const button = findChild(view, "brainSetupButton")
            compare(button.text, data.title)
            verify(button.visible)
            mouseClick(button)
            compare(fixture.brainCalls().filter(c => c !== "check()"), [data.call])
        }

        function test_fourCardsKeepTheirTitlesInside() {
            const view = makeView({ brain: { state: "appleReady", ollamaModel: "llama3.2:3b" } }, "brain")
            const row = findChild(view, "brainCards")
            let cards = 0
            for (let i = 0; i < row.children.length; ++i) {
                const card = row.children[i]
                const title = findChild(card, "cardTitle")
                if (!title)
                    continue
                ++cards
                const right = title.mapToItem(card, 0, 0).x + title.contentWidth
                verify(right <= card.width - 16, card.objectName + ": " + right + " of " + card.width)
            }
            compare(cards, 3)  // and the key card: four side by side
            // A wrapped title lengthens every card alike.
            for (let i = 0; i < row.children.length; ++i) {
                const card = row.children[i]
                if (card.width > 0)
                    compare(card.height, row.children[0].height, card.objectName || "the key card")
            }
        }

        // --- Privacy ---

        function test_thePanesButtonsAreTheFullSize() {
            for (const probe of ["unknown", "denied", "onFirstCard"]) {
                const view = makeView({ probe: probe }, "privacy")
                fixture.answerLooks()
                const name = probe === "denied" ? "openSettingsButton"
                           : probe === "onFirstCard" ? "checkAgainButton" : "allowButton"
                const button = findChild(view, name)
                tryCompare(button, "visible", true, eventWaitMs)
                verify(!button.small, name)
                compare(button.height, 44)
            }
        }

        function test_comingBackToTheAppLooksAgain() {
            const view = makeView({ probe: "denied" }, "privacy")
            compare(fixture.looks, 1)
            fixture.answerLooks()
            tryCompare(findChild(view, "cardsRow"), "detail", view.settings.privacyLine("denied", false), eventWaitMs)
            compare(fixture.looks, 0)
            fixture.activate()
            compare(fixture.looks, 1)  // asked again, not yet answered
            fixture.answerLooks()
            compare(fixture.looks, 0)
        }

        function test_theFirstLookShowsCheckingUntilItAnswers() {
            const view = makeView({ probe: "onFirstCard" }, "privacy")
            const row = findChild(view, "cardsRow")
            compare(row.detail, "Checking.")
            const allow = findChild(view, "allowButton")
            verify(allow.visible)
            verify(!allow.enabled)
            compare(fixture.looks, 1)
            fixture.answerLooks()
            tryCompare(row, "detail", "Nothing's plugged in. The system asks when your first card goes in.", eventWaitMs)
            const again = findChild(view, "checkAgainButton")
            verify(again.visible && again.enabled)
            mouseClick(again)
            compare(fixture.looks, 1)
            verify(!again.enabled)
        }

        function test_deniedOffersTheSettingsAndChangesTheFootnote() {
            const view = makeView({ probe: "denied" }, "privacy")
            fixture.answerLooks()
            tryCompare(findChild(view, "privacyFootnote"), "text", "Back in Vessik? I'll check again.", eventWaitMs)
            mouseClick(findChild(view, "openSettingsButton"))
            compare(fixture.opened().length, 1)
        }

        // --- Copies ---

        function test_emptyHistoryShowsOneRowToPick() {
            const view = makeView({}, "copies")
            const p = pane(view)
            compare(p.copies.count, 1)
            compare(p.copies.rows[0].name, "Pick a drive")
            compare(p.copies.rows[0].detail, "Not set yet")
            compare(findChild(view, "copyCount").selection, 1)
            verify(!findChild(view, "sameDriveWarning").visible)
        }

        function test_countChangesWriteOnlyWhenACopyGoes() {
            const one = { copies: [{ label: "T7", volumeUUID: "U-T7", volumeName: "T7", path: "" }] }
            let view = makeView({ history: one, drives: [{ label: "T7" }] }, "copies")
            const writes = fixture.runsWrites()
            const count = findChild(view, "copyCount")
            count.selection = 2
            compare(pane(view).copies.count, 2)
            compare(pane(view).copies.rows[1].name, "Pick a drive")
            count.selection = 1
            compare(pane(view).copies.count, 1)
            compare(fixture.runsWrites(), writes)

            const two = { copies: [one.copies[0], { label: "B", path: fixture.folder("b") }] }
            view = makeView({ history: two, drives: [{ label: "T7" }] }, "copies")
            findChild(view, "copyCount").selection = 1
            compare(fixture.runsJson().copies.length, 1)
            findChild(view, "copyCount").selection = 2
            compare(pane(view).copies.rows[1].name, "Pick a drive")
        }

        function test_picksAreSavedFieldByField() {
            const view = makeView({ drives: [{ label: "T7", uuid: "UUID-7" }] }, "copies")
            const p = pane(view)
            p.wantsSecond = true
            view.settings.pickComputer(1)  // row 2 first: it becomes copy 1
            compare(fixture.runsJson().copies.length, 1)
            compare(p.copies.rows[0].name, "This computer")
            compare(p.copies.rows[1].name, "Pick a drive")

            const onRoot = fixture.folder("home/Elsewhere")
            view.settings.pickFolder(1, "file://" + onRoot)
            let saved = fixture.runsJson().copies[1]
            compare(saved.path, onRoot)
            compare(saved.volumeUUID, undefined)

            const onDrive = fixture.folder("disks/media/T7/Work/Clips")
            view.settings.pickFolder(1, "file://" + onDrive)
            saved = fixture.runsJson().copies[1]
            compare(saved.volumeUUID, "UUID-7")
            compare(saved.volumeName, "T7")
            compare(saved.path, "Work/Clips")
            compare(saved.label, "Clips")

            fixture.unplug("T7")
            compare(p.copies.rows[1].detail, "Drive · not plugged in")
            compare(p.copies.rows[1].fullness, undefined)
        }

        function test_theChangeMenuPicksADriveThisComputerOrAFolder() {
            const view = makeView({ drives: [{ label: "T7", uuid: "UUID-7" }] }, "copies")
            const menu = findChild(view, "copyRow1").changeMenu
            menu.popup()
            compare(menu.itemAt(0).text, "T7 (500 GB free)")
            menu.itemAt(0).triggered()
            compare(fixture.runsJson().copies[0].volumeUUID, "UUID-7")
            compare(menu.itemAt(1).text, pane(view).copies.computer)
            menu.itemAt(1).triggered()
            compare(pane(view).copies.rows[0].name, "This computer")

            // "Choose a folder…" goes through the view's folder panel; its answer is the copy.
            let answer = null
            view.chooseFolder = function (done) { answer = done }
            compare(menu.itemAt(3).text, "Choose a folder…")
            menu.itemAt(3).triggered()
            verify(answer !== null)
            const picked = fixture.folder("home/Picked")
            answer("file://" + picked)
            compare(fixture.runsJson().copies[0].path, picked)
            menu.close()
        }

        function test_theFolderPanelAnswersOnlyWhenAFolderIsChosen() {
            const view = makeView({}, "copies")
            const dialog = findChild(view, "folderDialog")
            verify(dialog)
            let chosen = []
            view.chooseFolder(function (url) { chosen.push(String(url)) })
            compare(dialog.acceptLabel, "Use this folder")
            dialog.reject()
            compare(chosen, [])
            const folder = fixture.folder("home/There")
            view.chooseFolder(function (url) { chosen.push(String(url)) })
            dialog.selectedFolder = "file://" + folder
            dialog.accept()
            compare(chosen, ["file://" + folder])
            // A later cancel sends nothing to the earlier asker.
            view.chooseFolder(function (url) { chosen.push("again") })
            dialog.reject()
            compare(chosen.length, 1)
        }

        function test_theSameDriveWarning() {
            const view = makeView({ history: { copies: [
                { label: "A", path: "$ROOT/home/A" }, { label: "B", path: "$ROOT/home/B" } ] } },
                "copies")
            fixture.folder("home/A")
            fixture.folder("home/B")
            const p = pane(view)
            p.wantsSecond = true
            tryCompare(findChild(view, "sameDriveWarning"), "visible", true, eventWaitMs)
            compare(p.copies.warning, "Both copies are on the same drive. One drive failure loses both.")

            // One of two internal folders not made yet: no warning.
            const missing = makeView({ history: { copies: [
                { label: "A", path: "$ROOT/home/A" }, { label: "B", path: "$ROOT/home/B" } ] } },
                "copies")
            fixture.folder("home/A")
            pane(missing).wantsSecond = true
            compare(pane(missing).copies.warning, undefined)
            verify(!findChild(missing, "sameDriveWarning").visible)
        }

        // --- Cameras ---

        function test_cameraRowsShowTheirLabels() {
            const view = makeView({ history: { cameras: [
                camera("k1", "no-such", "Body", "", "{yyyy}/{place}"),
                camera("k2", "gopro", "Hero", "GPX_", "{yyyy}/{yyyy}-{mm}-{dd}") ] } }, "cameras")
            const rows = pane(view).rows
            compare(rows[0].make, "Camera")
            compare(rows[0].prefix, "Original names")
            compare(rows[0].folders, "By place")
            compare(rows[1].prefix, "GPX_")
            compare(rows[1].prefixText, "GPX")
            verify(findChild(view, "cameraLabel").text.indexOf(" · ") > 0)

            mouseClick(findChild(view, "editButton_k1"))
            compare(pane(view).editing, "k1")
            compare(findChild(view, "layoutPicker").selectedIndex, -1)  // place: no segment
            mouseClick(findChild(view, "editButton_k2"))
            compare(pane(view).editing, "k2")
            compare(findChild(view, "prefixField").text, "GPX")
            findChild(view, "editButton_k2").clicked()  // "Done"
            compare(pane(view).editing, "")
        }

        function test_theOpenEditorKeepsInsideTheTablesOutline() {
            const view = makeView({ history: { cameras: [
                camera("k1", "gopro", "Hero", "", "{yyyy}/{yyyy}-{mm}-{dd}"),
                camera("k2", "gopro", "Body", "", "{yyyy}/{yyyy}-{mm}-{dd}") ] } }, "cameras")
            mouseClick(findChild(view, "editButton_k2"))  // the last row's: the table's bottom
            const table = findChild(view, "cameraTable")
            const editor = findChild(view, "cameraEditor")
            const image = grabImage(view)
            const corner = table.mapToItem(view, 0, 0)
            const at = editor.mapToItem(view, 0, editor.height / 2)
            const row = findChild(view, "cameraRow_k1")
            const rowAt = row.mapToItem(view, 0, row.height / 2)
            // The outline's left edge is drawn the same beside the editor as beside a row.
            compare(String(image.pixel(corner.x, at.y)), String(image.pixel(corner.x, rowAt.y)))
            // The table's bottom corner stays round: its very corner shows the pane behind.
            compare(String(image.pixel(corner.x + 1, corner.y + table.height - 2)),
                    String(image.pixel(corner.x - 4, corner.y + table.height - 2)))
        }

        function test_editorWritesThroughTheStoreByKey() {
            const view = makeView({ history: { cameras: [
                camera("k1", "gopro", "Hero", "", "{yyyy}/{yyyy}-{mm}-{month}") ] } }, "cameras")
            mouseClick(findChild(view, "editButton_k1"))
            const editor = findChild(view, "cameraEditor")
            const prefix = findChild(editor, "prefixField")
            prefix.text = "é9 x"
            prefix.textEdited()
            compare(fixture.runsJson().cameras[0].prefix, "É9X_")
            compare(prefix.text, "É9X")
            prefix.text = "_"
            prefix.textEdited()
            compare(fixture.runsJson().cameras[0].prefix, "")
            compare(prefix.text, "")
            verify(findChild(view, "cameraEditor") === editor)  // the open editor stays

            // Two clean runs: autopilot is not offered yet.
            const modes = findChild(editor, "modePicker")
            verify(modes.isDisabled("autopilot"))
            view.settings.setCameraMode("k1", "autopilot")
            compare(fixture.runsJson().cameras[0].mode, "askFirst")
        }
    }
}
