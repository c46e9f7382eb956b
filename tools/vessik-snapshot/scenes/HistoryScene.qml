import QtQuick

DeskPieceScene { piece: "history" }
