import QtQuick

DeskPieceScene { piece: "spare-drive-row" }
