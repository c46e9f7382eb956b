import QtQuick

DeskPieceScene { piece: "guest-tile" }
