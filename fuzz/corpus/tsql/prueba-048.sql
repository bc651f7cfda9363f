INSERT INTO t (a) VALUES ('uno
SELECT dos
DELETE tres')