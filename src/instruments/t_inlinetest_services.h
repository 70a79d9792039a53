// The in-line test's neighbours of areas not built yet.
#pragma once

#include <pthread.h>

// The chart file block cache's lock (chart area); the test takes it before it ends the chart
// task, so that the task is not stopped inside the cache.
extern pthread_mutex_t g_U_CHART_CACHE_mutex;
