import QtQuick

// The place-row block of the plan column.
PlanBlocksScene { block: "place-row" }
