import QtQuick
import Velmora

// The maker's name as a link to its web site.
Item {
    id: link
    objectName: "company-link"
    property font style: TextFit.styled(Theme.bodySmall, { weight: Font.Bold, underline: true })
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 8
    Accessible.role: Accessible.Link
    Accessible.name: "Corvane website"
    Accessible.onPressAction: App.openCompanyWebsite(link)

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Theme.onSurface
        opacity: press.pressed ? 0.08 : 0
    }
    WordWrapText {
        id: label
        y: 4
        width: link.width
        text: "Corvane"
        style: link.style
        color: Theme.accentText
        Accessible.ignored: true
    }
    MouseArea {
        id: press
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: App.openCompanyWebsite(link)
    }
}
