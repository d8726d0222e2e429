#pragma once

#include "core/adinfo.h"

// The advertisements of an account without Premium, from the last successful login.
struct AdsRecord
{
    AdInfo toolBar;
    AdInfo popUp;
    qint32 popUpInterval = 0; // minutes; 0 or less: no pop-up timer
    bool popUpAtOnce = false;
};

extern AdsRecord adsRecord;
