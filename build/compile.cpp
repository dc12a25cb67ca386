// Placeholder until the build layer is written.
