import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmora

// The bottom sheet of a choice row: a heading and one radio row per option, the current one
// selected. A choice closes the sheet and reports it. By keys: the arrows move between the
// options, Enter or Space chooses, Escape closes.
Drawer {
    id: sheet
    property string heading: ""
    property var options: []
    property var current
    // Set by the row before opening: the sheet was asked for from the keyboard, so the option
    // that takes the focus shows its ring.
    property bool byKeyboard: false
    signal chosen(var value)

    function focusOption(i) {
        const option = optionRows.itemAt(Math.max(0, Math.min(optionRows.count - 1, i)))
        if (option) option.forceActiveFocus(Qt.TabFocusReason)
    }
    function choose(value) {
        close()
        chosen(value)
    }
    onOpened: {
        let i = 0
        for (let k = 0; k < options.length; ++k)
            if (options[k].value === current) i = k
        const option = optionRows.itemAt(i)
        if (option) option.forceActiveFocus(byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    readonly property FocusReturn focusReturn: FocusReturn { popup: sheet }

    edge: Qt.BottomEdge
    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, LayoutRules.sheetMaxWidth) : 400
    x: parent ? (parent.width - width) / 2 : 0
    height: Math.min(content.implicitHeight + 24, parent ? parent.height * 0.9 : 600)
    modal: true
    dim: true
    focus: true
    interactive: opened
    T.Overlay.modal: SheetDim {}

    background: Rectangle {
        color: Theme.sheetBackground
        radius: Theme.sheetRadius
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    Column {
        id: content
        width: sheet.width
        topPadding: 10
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32; height: 4; radius: 2
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }
        Item { width: 1; height: 14 }
        Text {
            textFormat: Text.PlainText
            x: 24
            width: parent.width - 48
            text: sheet.heading
            color: Theme.onSurface
            font: TextFit.styled(Theme.titleMedium, { weight: Font.Bold, scale: TextFit.platformScale })
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 8 }
        Repeater {
            id: optionRows
            model: sheet.options
            delegate: ItemDelegate {
                id: option
                required property var modelData
                required property int index
                objectName: "option-" + index
                readonly property bool selected: modelData.value === sheet.current
                width: parent ? parent.width : 0
                // Grows when a large text size wraps the label.
                height: Math.max(52, implicitContentHeight + 16)
                leftPadding: 24
                rightPadding: 24
                focusPolicy: Qt.StrongFocus
                // The keys answer the sheet (see the note on onClicked below).
                Keys.onUpPressed: sheet.focusOption(index - 1) // qmllint disable unqualified
                Keys.onDownPressed: sheet.focusOption(index + 1) // qmllint disable unqualified
                Keys.onReturnPressed: sheet.choose(modelData.value) // qmllint disable unqualified
                Keys.onEnterPressed: sheet.choose(modelData.value) // qmllint disable unqualified
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: selected
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        color: Theme.onSurface
                        opacity: option.pressed ? 0.08 : (option.hovered || option.visualFocus ? 0.04 : 0)
                    }
                    FocusRing { shown: option.visualFocus; outset: -3; cornerRadius: 3 }
                }
                contentItem: Row {
                    spacing: 16
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20; height: 20; radius: 10
                        color: "transparent"
                        border.width: 2
                        border.color: option.selected ? Theme.radioSelected : Theme.onSurfaceVariant
                        Rectangle {
                            anchors.centerIn: parent
                            width: 10; height: 10; radius: 5
                            color: Theme.radioSelected
                            visible: option.selected
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "option-label"
                        anchors.verticalCenter: parent.verticalCenter
                        width: option.width - option.leftPadding - option.rightPadding - 36
                        wrapMode: Text.WordWrap
                        text: option.modelData.label
                        color: Theme.onSurface
                        font: TextFit.styled(Theme.bodyLarge, { scale: TextFit.platformScale })
                    }
                }
                // A row answers its sheet: qmllint 6.4 reports any id read across a delegate's
                // edge (it has no way to declare the delegate bound to this file).
                onClicked: sheet.choose(modelData.value) // qmllint disable unqualified
            }
        }
        Item { width: 1; height: 12 }
    }
}
