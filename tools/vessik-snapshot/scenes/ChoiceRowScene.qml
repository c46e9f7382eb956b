import QtQuick

// The choice-row block of the plan column.
PlanBlocksScene { block: "choice-row" }
