import QtQuick

// The list-heading block of the plan column.
PlanBlocksScene { block: "list-heading" }
