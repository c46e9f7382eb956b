#!/usr/bin/env bash
# The layout check on small trees: each case writes one file into an otherwise clean tree and
# expects the check to pass, or to fail naming the file.
set -uo pipefail
check=${1:?usage: check_layout_test.sh path/to/check-layout}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean tree holding one file in every ranked folder, each including the one below it.
clean_tree() {
  local tree=$1
  mkdir -p "$tree"
  (
    cd "$tree"
    mkdir -p engine/core engine/backup/records engine/backup/store engine/media engine/mirror \
      engine/notes engine/collections assistant tools Vessik/run
    echo '#include <string>' >engine/core/text.hpp
    echo '#include "engine/core/text.hpp"' >engine/backup/records/request.hpp
    printf '#include "engine/backup/records/request.hpp"\n#include "manifest.hpp"\n' \
      >engine/backup/store/journal.hpp
    echo '#include "engine/backup/store/journal.hpp"' >engine/backup/store/manifest.hpp
    echo '#include "engine/backup/store/manifest.hpp"' >engine/media/photo.hpp
    echo '#include "engine/media/photo.hpp"' >engine/mirror/mirror.hpp
    echo '#include "engine/backup/records/request.hpp"' >engine/notes/note.hpp
    echo '#include "engine/notes/note.hpp"' >engine/collections/collection.hpp
    printf '#include "engine/mirror/mirror.hpp"\n#include "engine/collections/collection.hpp"\n' \
      >engine/vessik_engine.hpp
    echo '#include "engine/vessik_engine.hpp"' >assistant/guard.hpp
    echo '#include "assistant/guard.hpp"' >tools/main.cpp
    printf '#include <QObject>\n#include "assistant/guard.hpp"\n' >Vessik/run/run_model.hpp
    echo 'target_link_libraries(vessik_engine PUBLIC fmt::fmt)' >engine/CMakeLists.txt
  )
}

# Each case gets a copy of one clean tree: a process costs more here than the copy.
clean_tree "$work/clean"
failures=0
cases=0
# expect <pass|fail> <file> <line to add> [text the report must hold]
expect() {
  local outcome=$1 file=$2 text=$3 report=${4:-$2}
  cases=$((cases + 1))
  local tree=$work/tree.$cases
  cp -R "$work/clean" "$tree"
  if [[ $file == */* ]] && [ ! -d "$tree/${file%/*}" ]; then mkdir -p "$tree/${file%/*}"; fi
  echo "$text" >>"$tree/$file"
  local out status
  out=$("$check" "$tree" 2>&1)
  status=$?
  if [ "$outcome" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: $file with '$text' should pass, got: $out"
    failures=$((failures + 1))
  elif [ "$outcome" = fail ] && { [ $status -eq 0 ] || [[ $out != *"$report"* ]]; }; then
    echo "FAIL: $file with '$text' should fail naming '$report', got (status $status): $out"
    failures=$((failures + 1))
  fi
}

expect pass engine/core/dates.hpp '#include "engine/core/text.hpp"'
expect fail engine/core/dates.hpp '#include "engine/backup/records/request.hpp"' \
  'engine/core/dates.hpp:1: engine/core may not include engine/backup/records/request.hpp'
expect fail engine/backup/store/journal.hpp '#include "engine/mirror/mirror.hpp"'
expect fail engine/backup/store/journal.hpp '#include "engine/media/photo.hpp"'
expect pass engine/backup/records/request.hpp '#include "engine/backup/store/manifest.hpp"'
expect fail engine/mirror/mirror.hpp '#include "engine/vessik_engine.hpp"'
expect fail engine/mirror/carry.cpp '#include "../vessik_engine.hpp"' 'engine/facade'
expect fail engine/mirror/mirror.hpp '#include "engine/notes/note.hpp"'
expect pass engine/collections/collection.hpp '#include "engine/notes/note.hpp"'
expect fail engine/notes/note.hpp '#include "engine/collections/collection.hpp"'
expect fail engine/notes/note.hpp '#include "assistant/guard.hpp"'
expect fail engine/vessik_engine.hpp '#include "assistant/guard.hpp"'
expect fail assistant/guard.hpp '#include "tools/main.cpp"'
expect pass tools/main.cpp '#include "Vessik/run/run_model.hpp"'
expect fail Vessik/run/run_model.hpp '#include "tools/main.cpp"'
expect pass tools/main.cpp '#include "engine/core/text.hpp"'
expect fail engine/core/text.hpp '#include <QString>' 'never includes Qt'
expect fail assistant/guard.hpp '#include <QtCore/QObject>' 'never includes Qt'
expect pass Vessik/run/run_model.hpp '#include <QtQuick/QQuickItem>'
expect fail engine/CMakeLists.txt 'target_link_libraries(vessik_engine PRIVATE Qt6::Core)' \
  'never link Qt'
expect fail engine/gadgets/gadget.hpp '#include "engine/core/text.hpp"' \
  'engine/gadgets has no place in the layout'

# Stock controls: refused in the views, allowed as templates, as kit items and inside the kit.
expect fail Vessik/run/qml/Card.qml '    ProgressBar {' \
  'Vessik/run/qml/Card.qml:1: ProgressBar is a stock control'
expect fail Vessik/run/qml/Card.qml '    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }' \
  'ScrollBar is a stock control'
expect fail tools/scenes/Scene.qml 'ComboBox {' 'ComboBox is a stock control'
expect pass Vessik/run/qml/Card.qml '    T.CheckBox {'
expect pass Vessik/run/qml/Card.qml '    ScrollBar.vertical: VessikScrollBar { policy: ScrollBar.AsNeeded }'
expect pass Vessik/run/qml/Card.qml '    // a Menu { … } would bring the stock palette'
expect pass Vessik/look/qml/VessikCheckBox.qml 'CheckBox {'
# The stock tool tip, attached or declared; the kit's and the template are fine.
expect fail Vessik/run/qml/Card.qml '        ToolTip.text: "Eject"' \
  'Vessik/run/qml/Card.qml:1: ToolTip is a stock control'
expect fail Vessik/run/qml/Card.qml '    ToolTip { text: "Eject" }' 'ToolTip is a stock control'
expect pass Vessik/run/qml/Card.qml '    VessikToolTip { visible: parent.hovered; text: "Eject" }'
expect pass Vessik/look/qml/VessikToolTip.qml 'T.ToolTip {'

# Text from outside is plain: a text item whose text is not a literal says a plain or styled format.
markup='shows outside text as markup'
expect fail Vessik/run/qml/Card.qml 'Text { text: model.name }' "Vessik/run/qml/Card.qml:1: Text $markup"
for format in RichText AutoText MarkdownText; do
  expect fail Vessik/run/qml/Card.qml "Text { text: model.name; textFormat: Text.$format }" "$markup"
done
expect pass Vessik/run/qml/Card.qml 'Text { text: model.name; textFormat: Text.PlainText }'
expect pass Vessik/run/qml/Card.qml 'Text { textFormat: Text.StyledText; text: "<b>" + safe + "</b>" }'
expect pass Vessik/run/qml/Card.qml 'Text { text: "Eject"; font.bold: true }'
expect pass Vessik/run/qml/Card.qml 'Text { text: qsTr("Eject") }'
expect pass Vessik/run/qml/Card.qml 'Text { text: "<b>{ text: name }</b>"; textFormat: Text.RichText }'
expect pass Vessik/run/qml/Card.qml '// Text { text: model.name }'
expect fail Vessik/run/qml/Card.qml $'Item {\n    Text {\n        text: "Drive "\n            + name\n    }\n}' \
  "Vessik/run/qml/Card.qml:2: Text $markup"
# A text given by the item's users, a nested text and a text set in a handler.
expect fail Vessik/run/qml/Heading.qml $'Text {\n    font.bold: true\n}' "Heading.qml:1: Text $markup"
expect fail Vessik/run/qml/Card.qml $'Text {\n    text: "Eject"\n    Text { text: name }\n}' \
  "Card.qml:3: Text $markup"
expect fail Vessik/run/qml/Card.qml $'Text {\n    textFormat: Text.PlainText\n    Text { text: name }\n}' \
  "Card.qml:3: Text $markup"
expect pass Vessik/run/qml/Card.qml $'Text {\n    id: t\n    text: "x"\n    onVisibleChanged: { text: name }\n}'
expect fail Vessik/look/qml/Button.qml 'T.Button { contentItem: Text { text: control.text } }' \
  "Button.qml:1: Text $markup"
expect fail Vessik/run/qml/Card.qml 'TextEdit { text: note.words }' "TextEdit $markup"
expect pass Vessik/run/qml/Card.qml 'TextEdit { text: note.words; textFormat: TextEdit.PlainText }'
expect fail Vessik/look/qml/Kit.qml 'Label { text: name }' "Label $markup"
expect fail tools/scenes/Scene.qml 'Text { text: fixture.name }' "Text $markup"
# A tool tip shows its text through a content item of its own, itself checked.
expect fail Vessik/look/qml/Tip.qml 'T.ToolTip { text: name }' "T.ToolTip $markup"
expect pass Vessik/look/qml/Tip.qml \
  'T.ToolTip { contentItem: Text { text: tip.text; textFormat: Text.PlainText } }'
expect pass Vessik/run/qml/Card.qml 'VessikToolTip { text: drive.name }'

if [ $failures -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case held"
