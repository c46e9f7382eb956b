import QtQuick

// The plan-field block of the plan column.
PlanBlocksScene { block: "plan-field" }
