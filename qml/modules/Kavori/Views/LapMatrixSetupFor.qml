import QtQuick

// The lap matrix view's channel settings, made from this file when first asked for.
LapMatrixSetup {
    required property Item view
    plotPresenter: view.plotPresenter
    dataSource: view.dataSource
}
