import QtQuick

DeskPieceScene { piece: "recent-row" }
