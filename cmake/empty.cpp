// Placeholder translation unit for a target whose files are not written yet.
