import QtQuick
import QtQuick.Controls.Basic
import Velmora

// One destination of the rail or the bottom bar: the icon on its indicator (with the dot when
// something needs attention), the label below. The selected icon has no dot.
ItemDelegate {
    id: dest
    property string iconName: ""
    property string label: ""
    property string title: ""
    property string tooltip: ""
    property bool selected: false
    property bool badge: false
    // The indicator behind the icon and its distance from the top.
    property real indicatorWidth: 56
    property real indicatorTop: 6
    property font labelFont: Theme.navLabel
    signal activated()

    readonly property color tone: selected ? Theme.accentText : Theme.onSurfaceVariant

    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    padding: 0
    onClicked: activated()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            dest.activated()
        }
    }
    Accessible.name: title
    AppToolTip { shown: dest.hovered && dest.tooltip !== ""; delay: Theme.tooltipDelayMs; text: dest.tooltip }
    background: null
    contentItem: Column {
        topPadding: dest.indicatorTop
        spacing: 4
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: dest.indicatorWidth
            height: 32
            radius: 16
            color: dest.selected ? Theme.navIndicator
                                 : (dest.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent")
            border.width: dest.visualFocus ? 2.5 : 0
            border.color: Theme.onSurface
            Behavior on color { ColorAnimation { duration: Theme.hoverFadeMs } }
            AppIcon {
                anchors.centerIn: parent
                icon: dest.iconName
                size: 24
                strokeWidth: dest.selected ? 2.4 : 1.8
                color: dest.tone
                NavBadge {
                    objectName: "badge-" + dest.label
                    visible: dest.badge && !dest.selected
                    x: 17
                    y: -1
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: dest.label
            color: dest.tone
            font: dest.labelFont
        }
    }
}
