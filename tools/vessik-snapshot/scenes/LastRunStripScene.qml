import QtQuick

DeskPieceScene { piece: "last-run-strip" }
