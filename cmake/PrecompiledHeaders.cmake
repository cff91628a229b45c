# The headers every translation unit of a layer parses, compiled once per layer instead of once
# per file. A target either precompiles a list itself or reuses the header of a target whose
# compile flags match (target_precompile_headers REUSE_FROM).

# Qt Core and the standard library: the widget-free libraries and programs.
set(ZRV2_PCH_CORE
  <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <span> <stdexcept>
  <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QList> <QLocale> <QMap> <QObject> <QRegularExpression>
  <QString> <QStringBuilder> <QStringList> <QTextStream> <QTimer> <QVariant>)

# The tests add GoogleTest and what starts the programs under test.
set(ZRV2_PCH_TESTS ${ZRV2_PCH_CORE} <gtest/gtest.h> <QProcess> <QTemporaryDir>)

# The windows add the widgets most of them use.
set(ZRV2_PCH_WIDGETS ${ZRV2_PCH_CORE}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView>
  <QLabel> <QLineEdit> <QMenu> <QMessageBox> <QPainter> <QPushButton> <QStyle> <QToolBar>
  <QTreeView> <QVBoxLayout> <QWidget>)
