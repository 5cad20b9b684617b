import QtQuick
import Velmora

// "Share result" for one saved result: tonal filled, or a text button.
ResultButton {
    id: share
    objectName: "history-share"
    property var result: null
    property int unit: 0
    property bool filled: true
    text: "Share result"
    iconName: "share-2"
    kind: filled ? "tonal" : "text"
    onClicked: AppDialogs.showShareResult(share, share.result, share.unit)
}
