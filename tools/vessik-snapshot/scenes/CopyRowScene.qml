import QtQuick

DeskPieceScene { piece: "copy-row" }
