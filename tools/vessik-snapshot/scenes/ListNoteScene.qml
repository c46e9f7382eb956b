import QtQuick

// The list-note block of the plan column.
PlanBlocksScene { block: "list-note" }
