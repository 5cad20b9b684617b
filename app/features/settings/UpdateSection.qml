import QtQuick
import QtQuick.Controls.Basic
import Velmora

// "About & updates": the about card (logo, name, running version, maker) and the update
// status card (title, detail and one control) that follows the shared update checker.
Column {
    id: section
    objectName: "update-section"
    property UpdateChecker checker: App.updates
    spacing: 10

    UpdateSectionModel { id: model; checker: section.checker }
    readonly property alias model: model
    // Relative times are worked out when the section is built again.
    onVisibleChanged: if (visible) model.refresh()

    // startAppUpdate: the checker installs or gives back the page to open.
    function startAppUpdate() {
        const c = section.checker
        if (!c) return
        const task = c.startUpdate()
        const open = function(url) { if (url) Support.openWebPage(section, String(url)) }
        if (task && typeof task.then === "function") task.then(open)
        else open(task)
    }

    GlassCard {
        width: parent.width
        implicitHeight: about.implicitHeight + topPadding + bottomPadding
        Row {
            id: about
            width: parent.width
            spacing: 14
            AppLogo { size: 44; width: 44; height: 44; anchors.verticalCenter: parent.verticalCenter }
            Column {
                width: parent.width - 58
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    text: "Velmora"
                    color: Theme.onSurface
                    font: TextFit.styled(Theme.titleMedium, { weight: Font.Bold, scale: TextFit.platformScale })
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "app-version"
                    text: model.versionText
                    color: Theme.onSurfaceVariant
                    font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
                }
                Row {
                    spacing: 0
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Developed by "
                        color: Theme.onSurfaceVariant
                        font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
                    }
                    CompanyLink { anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }

    GlassCard {
        id: status
        objectName: "update-card"
        width: parent.width
        borderColor: model.highlighted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5) : "transparent"
        Behavior on borderColor { ColorAnimation { duration: Theme.popInMs } }
        readonly property real inner: width - leftPadding - rightPadding
        readonly property bool oneRow: inner / TextFit.platformScale >= 260
        implicitHeight: (oneRow ? Math.max(iconBox.height, texts.implicitHeight, control.height)
                                : Math.max(iconBox.height, texts.implicitHeight) + 10 + control.height)
                        + topPadding + bottomPadding

        Rectangle {
            id: iconBox
            objectName: "update-icon-box"
            width: 40; height: 40; radius: 14
            y: status.oneRow ? (parent.height - height) / 2 : 0
            color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.06)
            // The big fill lies over the faint one and fades in and out with the state.
            Rectangle {
                objectName: "update-icon-fill"
                anchors.fill: parent
                radius: parent.radius
                opacity: model.highlighted ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.popInMs } }
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.bigFill }
                    GradientStop { position: 1; color: Theme.bigFillEnd }
                }
            }
            AppIcon {
                anchors.centerIn: parent
                width: 20; height: 20; size: 20
                icon: model.highlighted ? "download" : "refresh-cw"
                color: model.highlighted ? Theme.onBigFill : Theme.onSurfaceVariant
            }
        }
        Column {
            id: texts
            x: iconBox.width + 14
            y: status.oneRow ? (parent.height - implicitHeight) / 2 : 0
            width: parent.width - x - (status.oneRow ? control.width + 12 : 0)
            spacing: 2
            WordWrapText {
                objectName: "update-title"
                width: parent.width
                text: model.title
                style: TextFit.styled(Theme.titleSmall, { weight: Font.Bold })
            }
            WordWrapText {
                objectName: "update-detail"
                width: parent.width
                text: model.detail
                style: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        // As wide as the control shown, at the row's end (a hidden control keeps its size, so
        // the children's bounds would leave the spinner at the start of the widest one's place).
        Item {
            id: control
            readonly property Item shown: {
                const all = [checkButton, openButton, spinner, ring]
                for (let i = 0; i < all.length; ++i)
                    if (all[i].visible) return all[i]
                return null
            }
            width: shown ? shown.width : 22
            height: Math.max(shown ? shown.height : 0, 22)
            x: parent.width - width
            y: status.oneRow ? (parent.height - height) / 2 : Math.max(iconBox.height, texts.implicitHeight) + 10

            Button {
                id: checkButton
                objectName: "update-check"
                visible: model.control === "check"
                flat: true
                text: "Check now"
                onClicked: model.checkNow()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: checkButton.text
                    color: Theme.textButtonText
                    font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 12
                    color: Theme.accent
                    opacity: checkButton.pressed ? 0.16 : (checkButton.hovered ? 0.08 : 0)
                }
                FocusRing { shown: checkButton.visualFocus; outset: 2; cornerRadius: 12 }
            }
            Button {
                id: openButton
                objectName: "update-open"
                visible: model.control === "update"
                text: "Update"
                onClicked: section.startAppUpdate()
                leftPadding: 18
                rightPadding: 18
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: openButton.text
                    color: Theme.filledButtonText
                    font: TextFit.styled(Theme.filledButtonFont, { scale: TextFit.platformScale })
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 12; color: Theme.filledButtonBackground }
                FocusRing { shown: openButton.visualFocus; outset: 2; cornerRadius: 12 }
            }
            BusyIndicator {
                id: spinner
                objectName: "update-spinner"
                visible: model.control === "spinner"
                running: visible
                width: 22; height: 22
                padding: 0
            }
            ProgressRing {
                id: ring
                objectName: "update-progress"
                visible: model.control === "progress"
                width: 22; height: 22
                value: model.progress
            }
        }
    }
}
