import QtQuick

DeskPieceScene { piece: "phone-tile" }
