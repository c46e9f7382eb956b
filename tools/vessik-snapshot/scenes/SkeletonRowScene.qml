import QtQuick

// The skeleton-row block of the plan column.
PlanBlocksScene { block: "skeleton-row" }
