// Calls of the chart engine that are not in this build yet: none at present.
