import QtQuick
import QtQuick.Controls.Basic
import Velmora

// One row of a settings card: an optional icon, title and subtitle, and something at the end
// (a chevron by default). The whole row is one press target, a button for assistive
// technology (a control's own role wins over one set here, and a delegate's is a list item).
AbstractButton {
    id: row
    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    property string trailingIcon: "chevron-right"
    property color iconColor: Theme.onSurfaceVariant
    property bool destructive: false
    default property alias trailing: trailingHolder.data
    signal activated()

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    padding: 0
    leftPadding: 4
    rightPadding: 4
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    onClicked: row.activated()
    Keys.onReturnPressed: row.activated()
    Keys.onEnterPressed: row.activated()

    // The ring is not part of the faded fill: at rest the fill is invisible, and a border of
    // its own was invisible with it.
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Theme.onSurface
            opacity: row.pressed ? 0.08 : (row.hovered ? 0.04 : 0)
        }
        FocusRing { shown: row.visualFocus; outset: 0; cornerRadius: 14 }
    }

    // Named parts inside the content make it built with the row rather than deferred; no
    // style replaces this content, so nothing is lost.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: texts.implicitHeight
        AppIcon {
            id: leading
            visible: row.iconName !== ""
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 22; height: 22; size: 22
            icon: row.iconName
            color: row.destructive ? Theme.error : row.iconColor
        }
        Column {
            id: texts
            anchors.left: row.iconName !== "" ? leading.right : parent.left
            anchors.leftMargin: row.iconName !== "" ? 16 : 6
            anchors.right: trailingHolder.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            WordWrapText {
                width: parent.width
                text: row.title
                style: TextFit.styled(Theme.titleSmall, { weight: Font.DemiBold })
                color: row.destructive ? Theme.error : Theme.onSurface
            }
            WordWrapText {
                width: parent.width
                visible: text !== ""
                text: row.subtitle
                style: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        Item {
            id: trailingHolder
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            // Its children sit at the top; the holder itself is centred in the row.
            width: Math.max(childrenRect.width, chevron.visible ? 20 : 0)
            height: Math.max(childrenRect.height, 20)
            AppIcon {
                id: chevron
                visible: row.trailingIcon !== "" && trailingHolder.children.length === 1
                width: 20; height: 20; size: 20
                icon: row.trailingIcon
                color: Theme.onSurfaceVariant
            }
        }
    }
}
