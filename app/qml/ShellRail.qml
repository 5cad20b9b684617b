pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The middle layout's navigation rail: the logo (when there is height for it) and the five
// destinations with labels always shown.
Rectangle {
    id: rail
    objectName: "nav-rail"
    property var destinations: []
    property int currentIndex: 0
    // One flag per destination: something there needs attention.
    property var badges: []
    signal chosen(int index)

    width: LayoutRules.railWidth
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
            model: rail.destinations
            delegate: ShellNavButton {
                required property var modelData
                required property int index
                objectName: "nav-" + modelData.label
                width: column.width
                height: 72
                iconName: modelData.icon
                label: modelData.label
                title: modelData.title
                tooltip: modelData.title + "  Ctrl+" + (index + 1)
                selected: rail.currentIndex === index
                badge: !!rail.badges[index]
                labelFont: TextFit.styled(Theme.labelMedium, { weight: selected ? Font.Bold : Font.Medium,
                                                               scale: TextFit.platformScale })
                onActivated: rail.chosen(index)
            }
        }
    }
}
