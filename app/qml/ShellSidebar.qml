pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The wide layout's sidebar: logo and names, the five destinations, the live footer.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    property var destinations: []
    property int currentIndex: 0
    // One flag per destination: something there needs attention.
    property var badges: []
    signal chosen(int index)

    width: LayoutRules.sidebarWidth
    color: Theme.surfaceContainerLow

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.hairline
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14 + 1
        anchors.topMargin: 18
        anchors.bottomMargin: 16
        contentHeight: Math.max(height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: contentHeight > height

        Column {
            id: column
            width: scroller.width
            height: scroller.contentHeight

            Row {
                x: 6
                width: parent.width - 12
                spacing: 12
                AppLogo { size: 36; width: 36; height: 36; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        textFormat: Text.PlainText
                        text: "Velmora"
                        color: Theme.onSurface
                        font: TextFit.styled(Theme.titleMedium, { weight: Font.ExtraBold, scale: TextFit.platformScale })
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Corvane"
                        color: Theme.onSurfaceVariant
                        font: TextFit.styled(Theme.labelSmall, { scale: TextFit.platformScale })
                    }
                }
            }
            Item { width: 1; height: 28 }
            Repeater {
                model: sidebar.destinations
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: column.width
                    ShellSideItem {
                        width: parent.width
                        iconName: entry.modelData.icon
                        title: entry.modelData.title
                        label: entry.modelData.label
                        tooltip: "Ctrl+" + (entry.index + 1)
                        selected: sidebar.currentIndex === entry.index
                        badge: !!sidebar.badges[entry.index]
                        onActivated: sidebar.chosen(entry.index)
                    }
                    Item { width: 1; height: 4 }
                }
            }
            Item {
                width: 1
                height: Math.max(0, column.height - y - 16 - footer.height)
            }
            Item { width: 1; height: 16 }
            LiveFooter {
                id: footer
                width: column.width
            }
        }
    }
}
