#pragma once
// The brain setup's state as a QVariant (signal spies), declared once a program: a batch program
// holds several test files that take it.

#include <QMetaType>

#include "Vessik/onboarding/brain_setup.hpp"

Q_DECLARE_METATYPE(vessik::app::BrainSetup::State)
