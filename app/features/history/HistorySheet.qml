import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmora

// A result's details as a modal bottom sheet (the list presentations): the details, scrollable,
// and a filled "Share result" across the sheet. Made the first time the user opens one.
Drawer {
    id: sheet
    objectName: "history-sheet"
    property var result: null
    property int unit: 0
    // The window's size (the sheet is made by script, where the overlay is not known yet).
    property real areaWidth: 0
    property real areaHeight: 0
    readonly property FocusReturn focusReturn: FocusReturn { popup: sheet }

    function show(r) {
        result = r
        open()
    }

    edge: Qt.BottomEdge
    width: Math.min(areaWidth, LayoutRules.sheetMaxWidth)
    x: (areaWidth - width) / 2
    height: Math.min(sheetBody.implicitHeight + 28 + 16, areaHeight * 0.9)
    modal: true
    interactive: opened
    T.Overlay.modal: SheetDim {}
    background: Rectangle {
        color: Theme.sheetBackground
        radius: Theme.sheetRadius
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 28
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 16
        contentHeight: sheetBody.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: sheetBody
            width: parent.width
            spacing: 12
            ResultDetails {
                width: parent.width
                result: sheet.result
                unit: sheet.unit
            }
            HistoryShareButton {
                width: parent.width
                filled: true
                result: sheet.result
                unit: sheet.unit
            }
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        width: 36; height: 4; radius: 2
        color: Theme.outlineVariant
        visible: Theme.sheetDragHandle
    }
}
