import QtQuick
import Velmora

// The newest result under the idle ring in one column, or a description when there is none.
Item {
    id: last
    objectName: "last-result"
    property var history: null
    property int unit: 0
    readonly property var items: history ? history.items : []
    readonly property var newest: items.length > 0 ? items[0] : null
    implicitHeight: newest ? card.implicitHeight : empty.implicitHeight

    Text {
        id: empty
        textFormat: Text.PlainText
        objectName: "last-result-empty"
        visible: !last.newest
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Measures ping, jitter, download and upload using Cloudflare\u2019s global network"
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
    }

    GlassCard {
        id: card
        visible: !!last.newest
        width: parent.width
        implicitHeight: flow.implicitHeight + topPadding + bottomPadding
        Flow {
            id: flow
            width: parent.width
            spacing: 12
            Row {
                spacing: 8
                AppIcon { icon: "history"; size: 18; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    objectName: "last-result-when"
                    text: last.newest ? "Last test \u00B7 " + Format.formatWhen(last.newest.at, ResultText.use24Hour(), false) : ""
                    color: Theme.onSurface
                    font: TextFit.styled(Theme.bodyMedium, { weight: Font.DemiBold, scale: TextFit.platformScale })
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                spacing: 4
                AppIcon { icon: "arrow-down"; size: 16; strokeWidth: 2.4; color: Theme.downloadText; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: last.newest ? Format.formatTestSpeed(last.unit, last.newest.download).value : ""
                    color: Theme.downloadText
                    font: TextFit.styled(Theme.bodyMedium, { weight: Font.Bold, scale: TextFit.platformScale })
                    anchors.verticalCenter: parent.verticalCenter
                }
                Item { width: 10; height: 1 }
                AppIcon { icon: "arrow-up"; size: 16; strokeWidth: 2.4; color: Theme.uploadText; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: last.newest ? Format.formatTestSpeed(last.unit, last.newest.upload).value : ""
                    color: Theme.uploadText
                    font: TextFit.styled(Theme.bodyMedium, { weight: Font.Bold, scale: TextFit.platformScale })
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
