import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A page over the whole window (the log viewer, the credits): it slides in from the right,
// has a back button, title and optional actions in its top row, and goes back on Escape or
// the back button. Its own message view shows above it.
FocusScope {
    id: full
    property string title: ""
    default property alias body: bodyHolder.data
    property alias actions: actionsHolder.data
    property real t  // 0 hidden, 1 in place; the entrance below drives it
    signal closed()

    anchors.fill: parent
    z: 900
    focus: true
    opacity: t
    transform: Translate { x: (1 - full.t) * 48 }

    function back() { leave.start() }

    NumberAnimation on t { id: enter; from: 0; to: 1; duration: Theme.fullPageEnterMs; easing.type: Easing.OutCubic; running: true }
    SequentialAnimation {
        id: leave
        NumberAnimation { target: full; property: "t"; to: 0; duration: Theme.fullPageLeaveMs; easing.type: Easing.InCubic }
        ScriptAction { script: { full.closed(); full.destroy() } }
    }
    Keys.onEscapePressed: full.back()
    Keys.onBackPressed: full.back()
    Component.onCompleted: forceActiveFocus()

    Rectangle { anchors.fill: parent; color: Theme.pageBackground }
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }

    BelowTitleBar {
        anchors.fill: parent
        Item {
            id: topRow
            width: full.width
            height: 60
            ToolButton {
                id: backButton
                objectName: "page-back"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 44
                AppToolTip { shown: backButton.hovered; text: "Back" }
                Accessible.name: "Back"
                onClicked: full.back()
                contentItem: AppIcon { icon: "arrow-left"; size: 22; width: 22; height: 22; color: Theme.onSurface }
                background: Rectangle { radius: 22; color: Theme.onSurface; opacity: backButton.pressed ? 0.1 : (backButton.hovered ? 0.05 : 0) }
                FocusRing { shown: backButton.visualFocus; outset: 0; cornerRadius: 22 }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "page-title"
                anchors.left: backButton.right
                anchors.leftMargin: 8
                anchors.right: actionsHolder.left
                anchors.verticalCenter: parent.verticalCenter
                text: full.title
                color: Theme.onSurface
                font: TextFit.styled(Theme.titleLarge, { weight: Font.Bold, scale: TextFit.platformScale })
                elide: Text.ElideRight
            }
            Row {
                id: actionsHolder
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
            }
        }
        Item {
            id: bodyHolder
            y: topRow.height
            width: full.width
            height: full.height - topRow.height
        }
    }
    Toast { bottomMargin: 16 }
}
