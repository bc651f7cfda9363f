SELECT a -- top 5; len(
FROM t /* with(nolock) */