#pragma once

// TFMySch: the planner window, built once after log-in (TFMainFrm::createPersistent).
void registerPlannerWindows();
