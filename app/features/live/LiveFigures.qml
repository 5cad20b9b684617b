import QtQml

// The figures the live page shows, copied from the live controller while the page is seen and
// frozen otherwise. Both layouts read them from here.
QtObject {
    property real rx: 0
    property real tx: 0
    property string net: "other"
    property var rxHistory: []
    property var txHistory: []
    property real peakRx: 0
    property real peakTx: 0
    property real sessionBytes: 0
    property real todayWifiRx: 0
    property real todayWifiTx: 0
    property real todayMobileRx: 0
    property real todayMobileTx: 0
    property bool showMobile: false
    property bool bits: false
    property bool meterOn: false
    property bool trayShown: true
    readonly property real todayTotal: todayWifiRx + todayWifiTx + todayMobileRx + todayMobileTx
    // A new sample arrived: the arrows apply their motion rules again.
    signal sampled()
}
