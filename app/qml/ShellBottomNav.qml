pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The narrow layout's bottom navigation bar: five destinations, labels always shown at one
// common scale that lets every label fit its fifth of the window's width.
Rectangle {
    id: bar
    objectName: "bottom-nav"
    property var destinations: []
    property int currentIndex: 0
    // One flag per destination: something there needs attention.
    property var badges: []
    // The window's width: the labels share it in fifths.
    property real windowWidth: width
    signal chosen(int index)

    height: Theme.navBarHeight
    color: Theme.dark ? Theme.surfaceContainer : "white"

    readonly property real labelScale: TextFit.fit(destinations.map(d => d.label), Theme.navLabelSelected,
                                                   windowWidth / 5 - 8, TextFit.platformScale)

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.destinations
            delegate: ShellNavButton {
                required property var modelData
                required property int index
                width: bar.width / 5
                height: bar.height
                indicatorWidth: 64
                indicatorTop: 12
                hoverEnabled: false
                iconName: modelData.icon
                label: modelData.label
                title: modelData.title
                selected: bar.currentIndex === index
                badge: !!bar.badges[index]
                labelFont: TextFit.styled(selected ? Theme.navLabelSelected : Theme.navLabel,
                                          { scale: bar.labelScale })
                onActivated: bar.chosen(index)
            }
        }
    }
}
