import QtQuick

// A note's title over its detail; an empty detail is left out.
TitleAndDetail {
    property string noteDetail
    detail: noteDetail.length > 0 ? noteDetail : undefined
}
