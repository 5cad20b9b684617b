import QtQuick
import Velmora

// The live page in one column: hero, today's tiles, this session, the meter switch.
Column {
    id: layout
    required property LiveFigures figures
    signal meterToggled(bool on)
    spacing: LayoutRules.liveBlockGap
    // Every glass card of this layout (the page draws their faces in a layer of its own).
    readonly property list<Item> cards: [hero, mobileTile, wifiTile, session, meter]

    LiveHeroCard {
        id: hero
        width: parent.width
        rx: layout.figures.rx
        tx: layout.figures.tx
        bits: layout.figures.bits
        rxHistory: layout.figures.rxHistory
        txHistory: layout.figures.txHistory
        chartHeight: LayoutRules.liveChartHeight
        Connections { target: layout.figures; function onSampled() { hero.update() } }
        PageEntrance { target: hero; order: 1 }
    }
    SectionTitle { width: parent.width; title: "Today"; PageEntrance { order: 2 } }
    Row {
        id: tiles
        width: parent.width
        spacing: 12
        PageEntrance { order: 3 }
        readonly property int count: layout.figures.showMobile ? 2 : 1
        readonly property real tileWidth: (width - spacing * (count - 1)) / count
        readonly property real tileHeight: Math.max(mobileTile.visible ? mobileTile.implicitHeight : 0,
                                                    wifiTile.implicitHeight)
        LiveUsageTile {
            id: mobileTile
            objectName: "usage-tile-mobile"
            visible: layout.figures.showMobile
            width: tiles.tileWidth
            height: tiles.tileHeight
            kind: "mobile"
            rxBytes: layout.figures.todayMobileRx
            txBytes: layout.figures.todayMobileTx
        }
        LiveUsageTile {
            id: wifiTile
            objectName: "usage-tile-wifi"
            width: tiles.tileWidth
            height: tiles.tileHeight
            kind: "wifi"
            rxBytes: layout.figures.todayWifiRx
            txBytes: layout.figures.todayWifiTx
        }
    }
    SectionTitle { width: parent.width; title: "This session"; PageEntrance { order: 4 } }
    LiveSessionCard {
        id: session
        width: parent.width
        peakRx: layout.figures.peakRx
        peakTx: layout.figures.peakTx
        sessionBytes: layout.figures.sessionBytes
        bits: layout.figures.bits
        PageEntrance { target: session; order: 5 }
    }
    LiveMeterCard {
        id: meter
        width: parent.width
        on: layout.figures.meterOn
        trayShown: layout.figures.trayShown
        onToggled: (on) => layout.meterToggled(on)
        PageEntrance { target: meter; order: 6 }
    }
}
