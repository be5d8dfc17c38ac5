// Fails one chosen write.
