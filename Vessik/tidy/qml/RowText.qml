import QtQuick

// A table row's title over an optional detail of at most two lines.
TitleAndDetail {
    detailLines: 2
}
