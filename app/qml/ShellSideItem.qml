import QtQuick
import Velmora
import QtQuick.Controls.Basic

// One sidebar destination: icon (with its dot) and title on a rounded highlight.
ItemDelegate {
    id: item
    property string iconName: ""
    property string title: ""
    property string label: ""
    property string tooltip: ""
    property bool selected: false
    property bool badge: false
    signal activated()

    objectName: "nav-" + label
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 11
    bottomPadding: 11
    onClicked: activated()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            activated()
        }
    }
    Accessible.name: title

    readonly property color tone: selected ? Theme.accentText : Theme.onSurface

    AppToolTip { shown: item.hovered && item.tooltip !== ""; delay: Theme.tooltipDelayMs; text: item.tooltip }

    background: Rectangle {
        radius: 12
        color: item.selected ? Theme.alpha(Theme.accent, 0.14)
                             : (item.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.06) : "transparent")
        Behavior on color { ColorAnimation { duration: Theme.hoverFadeMs } }
        border.width: item.visualFocus ? 2.5 : 0
        border.color: Theme.onSurface
    }

    contentItem: Row {
        spacing: 14
        Item {
            width: 20; height: 20
            anchors.verticalCenter: parent.verticalCenter
            AppIcon {
                anchors.fill: parent
                icon: item.iconName
                size: 20
                strokeWidth: item.selected ? 2.2 : 1.8
                color: item.tone
            }
            NavBadge { visible: item.badge; objectName: "badge-" + item.label; x: 14; y: -2 }
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: item.title
            color: item.tone
            font: TextFit.styled(Theme.bodyLarge, { weight: item.selected ? Font.Bold : Font.Medium,
                                                  scale: TextFit.platformScale })
        }
    }
}
