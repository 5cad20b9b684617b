import QtQuick
import Velmora

// The live page in two columns: hero, session and meter on the left (7 parts); used today and
// the tiles on the right (4 parts).
Row {
    id: layout
    required property LiveFigures figures
    // The window's height: the chart takes a share of it.
    property real windowHeight: 0
    signal meterToggled(bool on)
    spacing: LayoutRules.liveColumnGap
    // Every glass card of this layout (the page draws their faces in a layer of its own).
    readonly property list<Item> cards: [hero, session, meter, usedToday, mobile, wifi]
    readonly property real leftWidth: (width - spacing) * 7 / 11

    Column {
        width: layout.leftWidth
        spacing: LayoutRules.liveBlockGap
        LiveHeroCard {
            id: hero
            width: parent.width
            rx: layout.figures.rx
            tx: layout.figures.tx
            bits: layout.figures.bits
            rxHistory: layout.figures.rxHistory
            txHistory: layout.figures.txHistory
            chartHeight: Math.max(LayoutRules.liveChartMinHeight,
                                  Math.min(LayoutRules.liveChartMaxHeight, layout.windowHeight * LayoutRules.liveChartWindowShare))
            Connections { target: layout.figures; function onSampled() { hero.update() } }
            PageEntrance { target: hero; order: 1 }
        }
        SectionTitle { width: parent.width; title: "This session"; PageEntrance { order: 2 } }
        LiveSessionCard {
            id: session
            width: parent.width
            peakRx: layout.figures.peakRx
            peakTx: layout.figures.peakTx
            sessionBytes: layout.figures.sessionBytes
            bits: layout.figures.bits
            PageEntrance { target: session; order: 3 }
        }
        LiveMeterCard {
            id: meter
            width: parent.width
            on: layout.figures.meterOn
            trayShown: layout.figures.trayShown
            onToggled: (on) => layout.meterToggled(on)
            PageEntrance { target: meter; order: 4 }
        }
    }
    Column {
        width: layout.width - layout.leftWidth - layout.spacing
        spacing: LayoutRules.liveBlockGap
        GlassCard {
            id: usedToday
            objectName: "used-today"
            width: parent.width
            height: usedColumn.implicitHeight + 32
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.bigFill }
                GradientStop { position: 1; color: Theme.bigFillEnd }
            }
            PageEntrance { target: usedToday; order: 5 }
            Column {
                id: usedColumn
                width: parent.width
                spacing: 6
                AppIcon { icon: "hard-drive"; size: 22; width: 22; height: 22; color: Theme.onBigFill; strokeWidth: 2 }
                Text {
                    textFormat: Text.PlainText
                    text: "Used today"
                    color: Theme.onBigFill
                    font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold, scale: TextFit.platformScale })
                }
                AnimatedValue {
                    objectName: "used-today-value"
                    width: parent.width
                    value: layout.figures.todayTotal
                    style: TextFit.styled(Theme.headlineSmall, { weight: Font.ExtraBold })
                    color: Theme.onBigFill
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                }
            }
        }
        LiveUsageTile {
            id: mobile
            objectName: "usage-tile-mobile"
            visible: layout.figures.showMobile
            width: parent.width
            kind: "mobile"
            rxBytes: layout.figures.todayMobileRx
            txBytes: layout.figures.todayMobileTx
            PageEntrance { target: mobile; order: 6 }
        }
        LiveUsageTile {
            id: wifi
            objectName: "usage-tile-wifi"
            width: parent.width
            kind: "wifi"
            rxBytes: layout.figures.todayWifiRx
            txBytes: layout.figures.todayWifiTx
            PageEntrance { target: wifi; order: 7 }
        }
    }
}
