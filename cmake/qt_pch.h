// Precompiled for the app's layers and the tests: the Qt headers nearly every file uses.
#pragma once
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
