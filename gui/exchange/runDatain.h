#pragma once
#include "gui/exchange/JournalCsvScreen.h"
