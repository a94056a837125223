// Arc point lists cross to the viewer in task memory; lists that lose to a nearer hit are freed.
#pragma once

void ZelCoTaskMemFree(void* p);
