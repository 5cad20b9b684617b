import QtQuick
import Velmora

// The maker's name as a link to its web site: bold and underlined in whatever style it is
// given, reachable with Tab, opened with Enter or Space, one link to assistive technology.
PressTarget {
    id: link
    objectName: "company-link"
    property font style: Theme.bodySmall
    circle: false
    ringRadius: 6
    ringOutset: 0
    accessibleRole: Accessible.Link
    accessibleName: "Corvane website"
    onActivated: App.openCompanyWebsite(link)
    readonly property font linkStyle: TextFit.styled(style, { weight: Font.Bold, underline: true })

    Item {
        // Measured, not read from the label: the label's width shrinks its text to fit, so a
        // width taken from the label loops, and at fractional text sizes shrinks the name.
        implicitWidth: TextFit.naturalWidth(label.text, link.linkStyle, TextFit.platformScale)
        implicitHeight: label.implicitHeight + 8
        // The link's own width comes from this item: until it is given one, take the name's.
        width: link.width > 0 ? link.width : implicitWidth
        height: implicitHeight
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Theme.onSurface
            opacity: press.pressed ? 0.08 : 0
        }
        WordWrapText {
            id: label
            y: 4
            width: parent.width
            text: "Corvane"
            style: link.linkStyle
            color: Theme.accentText
            Accessible.ignored: true
        }
        MouseArea {
            id: press
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: link.activated()
        }
    }
}
