import QtQuick
import Velmora
import QtQuick.Controls.Basic

// The middle layout's navigation rail: the logo (when there is height for it) and the five
// destinations with labels always shown.
Rectangle {
    id: rail
    objectName: "nav-rail"
    required property Item shell
    width: 88
    color: Theme.surfaceContainerLow

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.hairline
    }

    Column {
        id: column
        width: parent.width - 1
        topPadding: 8
        spacing: 0

        AppLogo {
            objectName: "rail-logo"
            visible: rail.height >= LayoutRules.railLogoMinHeight
            size: 36; width: 36; height: 36
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item { width: 1; height: 12; visible: rail.height >= LayoutRules.railLogoMinHeight }

        Repeater {
            model: rail.shell.destinations
            delegate: ItemDelegate {
                id: dest
                required property var modelData
                required property int index
                readonly property bool selected: rail.shell.currentIndex === index
                readonly property color tone: selected ? Theme.accentText : Theme.onSurfaceVariant
                objectName: "nav-" + modelData.label
                width: column.width
                height: 72
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                padding: 0
                onClicked: rail.shell.select(index)
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        rail.shell.select(index)
                    }
                }
                Accessible.name: modelData.title
                ToolTip.visible: hovered
                ToolTip.delay: Theme.tooltipDelayMs
                ToolTip.text: modelData.title + "  Ctrl+" + (index + 1)
                background: null
                contentItem: Item {
                    Rectangle {
                        id: indicator
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 6
                        width: 56; height: 32; radius: 16
                        color: dest.selected
                               ? Theme.navIndicator
                               : (dest.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent")
                        border.width: dest.visualFocus ? 2.5 : 0
                        border.color: Theme.onSurface
                        Behavior on color { ColorAnimation { duration: Theme.hoverFadeMs } }
                        AppIcon {
                            anchors.centerIn: parent
                            icon: dest.modelData.icon
                            size: 24
                            strokeWidth: dest.selected ? 2.4 : 1.8
                            color: dest.tone
                            NavBadge { visible: !dest.selected && rail.shell.badgeFor(dest.index); x: 17; y: -1 }
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: indicator.bottom
                        anchors.topMargin: 4
                        text: dest.modelData.label
                        color: dest.tone
                        font: TextFit.styled(Theme.labelMedium, { weight: dest.selected ? Font.Bold : Font.Medium })
                    }
                }
            }
        }
    }
}
