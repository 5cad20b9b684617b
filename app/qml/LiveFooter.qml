import QtQuick
import Velmora

// The sidebar's live card: network, download and upload speed now, and today's total.
Rectangle {
    id: footer
    objectName: "sidebar-live"
    readonly property LiveController live: App.live
    readonly property SettingsController settings: App.settings
    readonly property bool bits: settings ? settings.meterBits : false
    readonly property string net: live ? live.net : "none"
    readonly property real rx: live ? live.rx : 0
    readonly property real tx: live ? live.tx : 0
    readonly property real todayTotal: live ? live.today.total : 0

    implicitHeight: column.implicitHeight + 28
    radius: 16
    color: Theme.surface
    border.width: 1
    border.color: Theme.hairline

    Column {
        id: column
        x: 14; y: 14
        width: parent.width - 28
        Item {
            width: parent.width
            height: nowLabel.implicitHeight
            Text {
                id: nowLabel
                textFormat: Text.PlainText
                text: "NOW"
                color: Theme.onSurfaceVariant
                font: TextFit.styled(Theme.labelSmall, { weight: Font.Bold, letterSpacing: 1.2, scale: TextFit.platformScale })
            }
            Text {
                id: netLabel
                textFormat: Text.PlainText
                objectName: "sidebar-network"
                anchors.right: parent.right
                anchors.verticalCenter: nowLabel.verticalCenter
                width: Math.min(implicitWidth, parent.width - nowLabel.implicitWidth - 8 - 18)
                text: Format.networkLabel(footer.net)
                color: Theme.onSurfaceVariant
                font: TextFit.styled(Theme.labelSmall, { scale: TextFit.platformScale })
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppIcon {
                anchors.right: netLabel.left
                anchors.rightMargin: 4
                anchors.verticalCenter: nowLabel.verticalCenter
                icon: TextFit.networkIcon(footer.net)
                size: 14
                color: Theme.onSurfaceVariant
            }
        }
        Item { width: 1; height: 8 }
        Row {
            spacing: 6
            AppIcon { icon: "arrow-down"; size: 14; strokeWidth: 2.2; color: Theme.download; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                objectName: "sidebar-rx"
                text: Format.formatLiveSpeed(footer.bits, footer.rx).text
                color: Theme.onSurface
                font: Theme.tabular(TextFit.styled(Theme.titleSmall, { weight: Font.ExtraBold, scale: TextFit.platformScale }))
            }
        }
        Item { width: 1; height: 4 }
        Row {
            spacing: 6
            AppIcon { icon: "arrow-up"; size: 14; strokeWidth: 2.2; color: Theme.upload; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                objectName: "sidebar-tx"
                text: Format.formatLiveSpeed(footer.bits, footer.tx).text
                color: Theme.onSurface
                font: Theme.tabular(TextFit.styled(Theme.titleSmall, { weight: Font.ExtraBold, scale: TextFit.platformScale }))
            }
        }
        Item {
            width: parent.width; height: 20
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: Theme.hairline }
        }
        Item {
            width: parent.width
            height: todayLabel.implicitHeight
            Text {
                id: todayLabel
                textFormat: Text.PlainText
                text: "Today"
                color: Theme.onSurfaceVariant
                font: TextFit.styled(Theme.labelLarge, { scale: TextFit.platformScale })
            }
            Text {
                textFormat: Text.PlainText
                objectName: "sidebar-today"
                anchors.right: parent.right
                text: Format.formatBytes(footer.todayTotal)
                color: Theme.onSurface
                font: Theme.tabular(TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale }))
            }
        }
    }
}
