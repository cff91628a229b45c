#pragma once
#include <QCoreApplication>
#include <memory>

// The application object of zrv2cli: a QGuiApplication for the commands that paint pages (fonts
// and painting need one; without a display it runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise), a QCoreApplication for everything else, so that those never
// need a windowing system.
std::unique_ptr<QCoreApplication> CreateCliApplication(int &argc, char **argv);
